#include <vector>
  #  include <thread>
