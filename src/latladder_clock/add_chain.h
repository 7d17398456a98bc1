// The timed work: a chain of dependent integer adds, one cycle of latency
// each on every current x86-64, 64-bit ARM and 64-bit RISC-V core
// (add_chain_{x86_64,aarch64,riscv64}.cpp).
#pragma once

#include <cstdint>

// The adds in one pass of the chain's loop.
constexpr uint64_t kAddsPerRound = 100;

// Performs rounds * kAddsPerRound adds of 1 to one register, each on the
// result of the one before, so they cannot overlap: the chain takes one
// cycle an add.  The loop count is kept in another register and runs beside
// the chain, off its path.  Returns the register, which is the number of
// adds performed (0 for 0 rounds).
uint64_t run_add_chain(uint64_t rounds);
