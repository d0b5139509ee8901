#pragma once

// A project on disk for the request tests, opened with load_project, with
// helpers to write its files and to run request texts through the
// dispatcher.

#include "../project/project_fixture.h"

#include "requests/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::testing {

class RequestsFixture : public ProjectFixture {
protected:
    // The answer text, or "error: " and the failure's message.
    std::string run(std::string_view request_text)
    {
        auto answer = handle_request(project(), request_text);
        if (!answer.ok())
            return "error: " + answer.error().message;
        return answer.value();
    }
};

}
