// The add chain on 64-bit RISC-V.
#include "latladder_clock/add_chain.h"

uint64_t run_add_chain(uint64_t rounds)
{
    if (rounds == 0)
        return 0;
    uint64_t sum = 0;
    // The body is kAddsPerRound copies of one add of 1; the count's addi
    // and bnez depend only on the count.  The memory clobber keeps the chain
    // between the clock readings around the call.
    asm volatile("1:\n\t"
                 ".rept %[adds]\n\t"
                 "addi %[sum], %[sum], 1\n\t"
                 ".endr\n\t"
                 "addi %[rounds], %[rounds], -1\n\t"
                 "bnez %[rounds], 1b"
                 : [sum] "+r"(sum), [rounds] "+r"(rounds)
                 : [adds] "i"(kAddsPerRound)
                 : "memory");
    return sum;
}
