// quelm: catchment-scale surface-subsurface hydrological simulator.
// No arguments: the run is set up by "quelm.fnames" in the working directory.
#include "driver/driver.hpp"

int main() { return quelm::run_quelm("."); }
