/*
 * Saves this thread's maximum active OpenMP levels, sets zero while alive, and restores the saved
 * value on destruction.
 */
#include "platform/vision/SerialOpenMP.h"

#include <omp.h>

namespace Quellora::platform::vision {

SerialOpenMP::SerialOpenMP() : levels_(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }

SerialOpenMP::~SerialOpenMP() { omp_set_max_active_levels(levels_); }

}  // namespace Quellora::platform::vision
