/*
 * Hands std::rand to build_chase_list_with, so an earlier std::srand decides the draws.
 */
#include "chase_list.h"

#include <cstdlib>

void build_chase_list(uint32_t* A, uint32_t list_size)
{
    build_chase_list_with(A, list_size, [] { return std::rand(); });
}
