#include "chase_list.h"

#include "chase_list_ahead.h"

void build_chase_list(uint32_t* A, uint32_t list_size, DrawSource& source)
{
    build_chase_list_ahead(A, list_size, [&source] { return next_draw(source); });
}

void build_chase_list(uint32_t* A, uint32_t list_size)
{
    build_chase_list(A, list_size, process_draws());
}
