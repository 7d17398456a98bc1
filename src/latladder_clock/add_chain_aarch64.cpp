// The add chain on 64-bit ARM.
#include "latladder_clock/add_chain.h"

uint64_t run_add_chain(uint64_t rounds)
{
    if (rounds == 0)
        return 0;
    uint64_t sum = 0;
    const uint64_t one = 1;
    // The body is kAddsPerRound copies of one add; subs and b.ne depend only
    // on the count.  The memory clobber keeps the chain between the clock
    // readings around the call.
    asm volatile("1:\n\t"
                 ".rept %[adds]\n\t"
                 "add %x[sum], %x[sum], %x[one]\n\t"
                 ".endr\n\t"
                 "subs %x[rounds], %x[rounds], #1\n\t"
                 "b.ne 1b"
                 : [sum] "+r"(sum), [rounds] "+r"(rounds)
                 : [one] "r"(one), [adds] "i"(kAddsPerRound)
                 : "cc", "memory");
    return sum;
}
