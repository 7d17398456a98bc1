// Whether this machine gives this process huge pages, judged from its
// settings, not from latladder-huge.
#pragma once

bool huge_pages_expected_here();
