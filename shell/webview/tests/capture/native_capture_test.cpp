#include "capture/native_capture.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <future>
#include <string>

// PulseAudio's device provider, which listing the microphones starts, keeps
// its client's state until the process ends; the leak checker is told so
// rather than failing the program on memory that is not ours.
extern "C" char const* __lsan_default_suppressions();
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libpulse.so\n";
}

namespace tarnwick::webview {
namespace {

// The window makes its capture as it opens; GStreamer, whose registry can
// take a third of a second to build, is set up only when the page first
// asks for the microphones, on the command's own thread.
TEST(NativeCapture, SetsUpGStreamerOnlyWhenThePageFirstAsksForMicrophones)
{
    NativeCapture capture([](std::string_view, std::string) {});
    EXPECT_FALSE(gst_is_initialized()) << "making the capture set GStreamer up";

    std::promise<CommandOutcome> answered;
    ASSERT_TRUE(capture.handle("list", "{}", [&](CommandOutcome outcome) { answered.set_value(std::move(outcome)); }));
    CommandOutcome const outcome = answered.get_future().get();
    EXPECT_TRUE(outcome.ok) << outcome.text;
    EXPECT_TRUE(gst_is_initialized()) << "the list answered without GStreamer";
}

}
}
