// The add chain on x86-64, in GCC's AT&T syntax (Linux and MinGW-w64 alike).
#include "latladder_clock/add_chain.h"

uint64_t run_add_chain(uint64_t rounds)
{
    if (rounds == 0)
        return 0;
    uint64_t sum = 0;
    const uint64_t one = 1;
    // The body is kAddsPerRound copies of one add; dec and jnz fuse into one
    // operation that depends only on the count.  The memory clobber keeps
    // the chain between the clock readings around the call.
    asm volatile("1:\n\t"
                 ".rept %c[adds]\n\t"
                 "add %[one], %[sum]\n\t"
                 ".endr\n\t"
                 "dec %[rounds]\n\t"
                 "jnz 1b"
                 : [sum] "+r"(sum), [rounds] "+r"(rounds)
                 : [one] "r"(one), [adds] "i"(kAddsPerRound)
                 : "cc", "memory");
    return sum;
}
