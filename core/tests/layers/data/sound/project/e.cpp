#include "store/d.h"
// #include "requests/f.h" in a comment counts for nothing
#include <boost/asio.hpp>
