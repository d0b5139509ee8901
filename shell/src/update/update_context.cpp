#include "update/update_context.h"

#include <system_error>
#include <thread>

namespace tarnwick::update {

bool start_detached_thread(std::function<void()> body)
{
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (std::system_error const&) {
        return false;
    }
}

}
