// The fleet chart as a browser draws it (chromium, headless), where POSIX
// systems have one.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fleet_folder.h"

namespace fs = std::filesystem;

TEST_F(FleetCommand, ABrowserDrawsTheBandAndTheNamedMachines)
{
    // Stays empty if neither path can be executed; if both can, the later one is used.
    std::string chromium;
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(candidate, X_OK) == 0)
            chromium = candidate;
    if (chromium.empty() || access("/usr/bin/pngtopnm", X_OK) != 0)
        GTEST_SKIP() << "needs chromium and pngtopnm (netpbm); .ci/run installs them";
    std::vector<std::string> files = fleet_files(model_fleet(50, 0.05, 1, kTwoPlanted));
    const std::string svg_path = (folder_ / "fleet.svg").string();
    ASSERT_EQ(plot(with({"--fleet", "-o", svg_path}, files)).exit_status, 0);
    const std::string png = (folder_ / "fleet.png").string();
    // The profile lies in the scratch folder, so the run neither reads nor changes the user's own
    // browser profile.
    std::vector<std::string> argv = {chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + (folder_ / "profile").string(),
                                     "--hide-scrollbars",
                                     "--window-size=1000,540",
                                     "--screenshot=" + png,
                                     "file://" + svg_path};
    // Chromium refuses to start as root with its sandbox on. The option goes in right after the
    // program's name.
    if (geteuid() == 0)
        argv.insert(argv.begin() + 1, "--no-sandbox");
    ProcessResult browser = run_process(argv);
    // The picture's existence is what counts here, not the browser's exit status; its error output
    // is shown if there is none.
    ASSERT_TRUE(fs::exists(png)) << browser.err;
    // The PNG becomes a binary PPM on standard output, whose pixels can be read without an image
    // library.
    ProcessResult ppm = run_process({"/usr/bin/pngtopnm", png});
    ASSERT_EQ(ppm.exit_status, 0) << ppm.err;
    std::istringstream header(ppm.out);
    std::string magic;
    int width = 0, height = 0, max = 0;
    header >> magic >> width >> height >> max;
    ASSERT_EQ(magic, "P6");
    // After the last number the stream stands on the single whitespace byte that ends a PPM
    // header, so the pixels begin one byte further.
    size_t offset = static_cast<size_t>(header.tellg()) + 1;
    // Three bytes a pixel, one per channel; a picture cut short or with 16-bit samples stops here,
    // before the loop reads it.
    ASSERT_EQ(ppm.out.size(), offset + static_cast<size_t>(width) * height * 3);
    // The band: #8a8a8a at 0.3 on white is about #d8d8d8; the named
    // machines #0072b2 and #d55e00.
    size_t band = 0, first = 0, second = 0;
    for (size_t at = offset; at + 2 < ppm.out.size(); at += 3) {
        int r = static_cast<unsigned char>(ppm.out[at]), g = static_cast<unsigned char>(ppm.out[at + 1]),
            b = static_cast<unsigned char>(ppm.out[at + 2]);
        // Each channel may be off by up to 13, which allows for rounding in the blend. The three
        // colours lie further apart than that, so a pixel counts for one of them at most.
        auto near = [&](int R, int G, int B) {
            return std::abs(r - R) < 14 && std::abs(g - G) < 14 && std::abs(b - B) < 14;
        };
        band += near(0xd8, 0xd8, 0xd8);
        first += near(0x00, 0x72, 0xb2);
        second += near(0xd5, 0x5e, 0x00);
    }
    // These are least pixel counts, not exact ones, so small differences in how a browser smooths
    // edges do not matter.
    EXPECT_GT(band, 1500u) << "the band is not in the picture";
    EXPECT_GT(first, 300u) << "node17 is not in the picture";
    EXPECT_GT(second, 300u) << "node33 is not in the picture";
}
