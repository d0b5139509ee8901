#include "capture/native_capture.h"

#include "capture/take_encoding.h"
#include "json/json.h"
#include "page_events.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace tarnwick::webview {

namespace {

// How long an open waits for the source to deliver its first samples.
constexpr GstClockTime open_wait = 5 * GST_SECOND;

struct Device {
    std::string id;
    std::string label;
};

std::string text_of(gchar* owned)
{
    std::string text = owned ? owned : "";
    g_free(owned);
    return text;
}

// The source's own name ("alsa_input.usb-…", a PulseAudio or PipeWire
// node name) where the device provider gives one, else its display name.
std::string device_id(GstDevice* device)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar* name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        std::string const id = text_of(name);
        if (!id.empty())
            return id;
    }
    return text_of(gst_device_get_display_name(device));
}

// Every audio source, as (GstDevice, id, label), in the providers' order.
// Both the list and an open start here, so GStreamer is set up here, on
// their own thread: with a registry to build it costs the window's start a
// third of a second, and a person may never record. A second call returns
// at once, and gst_init serialises callers that race.
std::vector<std::pair<GstDevice*, Device>> audio_sources()
{
    gst_init(nullptr, nullptr);
    std::vector<std::pair<GstDevice*, Device>> out;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    if (!gst_device_monitor_start(monitor)) {
        gst_object_unref(monitor);
        return out;
    }
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* item = devices; item; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        // A sink's monitor is listed among the sources by some providers.
        GstStructure* properties = gst_device_get_properties(device);
        char const* klass = properties ? gst_structure_get_string(properties, "device.class") : nullptr;
        bool const monitor_of_sink = klass && std::string_view(klass) == "monitor";
        if (properties)
            gst_structure_free(properties);
        if (monitor_of_sink)
            continue;
        out.emplace_back(GST_DEVICE(gst_object_ref(device)), Device { device_id(device), text_of(gst_device_get_display_name(device)) });
    }
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    return out;
}

void release_sources(std::vector<std::pair<GstDevice*, Device>>& sources)
{
    for (auto& [device, _] : sources)
        gst_object_unref(device);
    sources.clear();
}

std::string devices_json(std::vector<std::pair<GstDevice*, Device>> const& sources)
{
    json::Value list = json::Value::array();
    for (auto const& [_, device] : sources) {
        json::Value item = json::Value::object();
        item.push("id", json::Value(device.id));
        item.push("label", json::Value(device.label.empty() ? std::string("Microphone") : device.label));
        list.push(std::move(item));
    }
    return json::write(list);
}

struct Mic {
    std::uint64_t handle { 0 };
    GstElement* pipeline { nullptr };
    std::uint32_t rate { 0 };
    NativeCapture::Emit emit;
    std::mutex mutex;
    bool recording { false };
    std::vector<float> samples;
    std::unique_ptr<LevelSteps> levels;
    std::atomic<bool> lost { false };
    std::atomic<bool> delivered { false };

    ~Mic()
    {
        if (!pipeline)
            return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }

    void report(std::string_view event, std::string payload)
    {
        if (emit)
            emit(event, std::move(payload));
    }
};

GstFlowReturn on_sample(GstAppSink* sink, gpointer data)
{
    auto* mic = static_cast<Mic*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    std::vector<float> levels;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        std::span<float const> const samples(reinterpret_cast<float const*>(map.data), map.size / sizeof(float));
        {
            std::lock_guard lock(mic->mutex);
            if (mic->recording)
                mic->samples.insert(mic->samples.end(), samples.begin(), samples.end());
            if (mic->levels)
                mic->levels->feed(samples, [&](float level) { levels.push_back(level); });
        }
        gst_buffer_unmap(buffer, &map);
        mic->delivered = true;
    }
    gst_sample_unref(sample);
    for (float const level : levels) {
        json::Value payload = json::Value::object();
        payload.push("handle", json::Value(mic->handle));
        payload.push("level", json::Value(static_cast<double>(level)));
        mic->report(page_event::capture_level, json::write(payload));
    }
    return GST_FLOW_OK;
}

// An error or the end of the stream after the open: the device has gone.
GstBusSyncReply on_bus(GstBus*, GstMessage* message, gpointer data)
{
    auto* mic = static_cast<Mic*>(data);
    auto const type = GST_MESSAGE_TYPE(message);
    if ((type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) && mic->handle != 0 && !mic->lost.exchange(true)) {
        json::Value payload = json::Value::object();
        payload.push("handle", json::Value(mic->handle));
        mic->report(page_event::capture_lost, json::write(payload));
    }
    return GST_BUS_PASS;
}

GstElement* default_source()
{
    for (char const* name : { "pulsesrc", "pipewiresrc", "autoaudiosrc" }) {
        if (GstElement* element = gst_element_factory_make(name, nullptr))
            return element;
    }
    return nullptr;
}

struct Opened {
    std::shared_ptr<Mic> mic;
    std::string label;
    std::string device;
    std::uint32_t rate { 0 };
    std::string refusal;
};

std::uint32_t negotiated_rate(GstElement* sink)
{
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    gint rate = 0;
    if (caps && gst_caps_get_size(caps) > 0)
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
    if (caps)
        gst_caps_unref(caps);
    if (pad)
        gst_object_unref(pad);
    return rate > 0 ? static_cast<std::uint32_t>(rate) : 0;
}

std::string first_error(GstElement* pipeline)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    std::string text;
    while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (error && text.empty())
            text = error->message;
        if (error)
            g_error_free(error);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return text.empty() ? std::string("the sound source did not start") : text;
}

Opened open_source(std::string const& device_id, NativeCapture::Emit emit)
{
    auto sources = audio_sources();
    Opened out;
    GstElement* source = nullptr;
    if (!device_id.empty()) {
        for (auto const& [device, listed] : sources) {
            if (listed.id == device_id) {
                source = gst_device_create_element(device, nullptr);
                out.label = listed.label;
                out.device = listed.id;
                break;
            }
        }
        if (!source) {
            release_sources(sources);
            out.refusal = "NotFoundError: no microphone \"" + device_id + "\" is connected";
            return out;
        }
    } else if (sources.empty()) {
        out.refusal = "NotFoundError: no microphone is connected";
        return out;
    } else {
        source = default_source();
    }
    if (!source) {
        release_sources(sources);
        out.refusal = "NotReadableError: no sound source element is installed";
        return out;
    }

    auto mic = std::make_shared<Mic>();
    mic->emit = std::move(emit);
    mic->pipeline = gst_pipeline_new(nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!convert || !filter || !sink) {
        for (GstElement* element : { source, convert, filter, sink }) {
            if (element)
                gst_object_unref(element);
        }
        release_sources(sources);
        out.refusal = "NotReadableError: GStreamer's base plugins are missing";
        return out;
    }
    // One channel of 32-bit floats at the source's own rate: no resampling.
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=F32LE,channels=1,layout=interleaved");
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(mic->pipeline), source, convert, filter, sink, nullptr);
    gst_element_link_many(source, convert, filter, sink, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = on_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, mic.get(), nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);

    bool const playing = gst_element_set_state(mic->pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE
        && gst_element_get_state(mic->pipeline, nullptr, nullptr, open_wait) == GST_STATE_CHANGE_SUCCESS;
    for (GstClockTime waited = 0; playing && !mic->delivered && waited < open_wait; waited += 10 * GST_MSECOND)
        g_usleep(10000);
    out.rate = negotiated_rate(sink);
    if (!playing || !mic->delivered || out.rate == 0) {
        out.refusal = "NotReadableError: " + first_error(mic->pipeline);
        release_sources(sources);
        return out;
    }
    if (out.device.empty() && g_object_class_find_property(G_OBJECT_GET_CLASS(source), "current-device")) {
        gchar* current = nullptr;
        g_object_get(source, "current-device", &current, nullptr);
        out.device = text_of(current);
        for (auto const& [_, listed] : sources) {
            if (listed.id == out.device)
                out.label = listed.label;
        }
    }
    release_sources(sources);
    {
        std::lock_guard lock(mic->mutex);
        mic->rate = out.rate;
        mic->levels = std::make_unique<LevelSteps>(out.rate);
    }
    GstBus* bus = gst_element_get_bus(mic->pipeline);
    gst_bus_set_sync_handler(bus, on_bus, mic.get(), nullptr);
    gst_object_unref(bus);
    out.mic = std::move(mic);
    return out;
}

std::optional<std::uint64_t> handle_of(std::string const& args_json)
{
    auto args = json::parse(args_json);
    if (!args.ok() || !args.value().is_object())
        return std::nullopt;
    json::Value const* handle = args.value().find("handle");
    if (!handle || !handle->is_number() || !handle->as_number().is_unsigned())
        return std::nullopt;
    return handle->as_number().as_unsigned();
}

std::string text_argument(std::string const& args_json, std::string_view key)
{
    auto args = json::parse(args_json);
    if (!args.ok() || !args.value().is_object())
        return {};
    json::Value const* value = args.value().find(key);
    return value && value->is_string() ? value->as_string() : std::string();
}

constexpr char const* not_on = "The microphone is not on.";

}

struct NativeCapture::State {
    Emit emit;
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Mic>> mics;
    std::uint64_t last_handle { 0 };

    std::shared_ptr<Mic> find(std::uint64_t handle)
    {
        std::lock_guard lock(mutex);
        auto const found = mics.find(handle);
        return found == mics.end() ? nullptr : found->second;
    }
};

NativeCapture::NativeCapture(Emit emit)
    : m_state(std::make_shared<State>())
{
    m_state->emit = std::move(emit);
}

NativeCapture::~NativeCapture()
{
    std::lock_guard lock(m_state->mutex);
    m_state->mics.clear();
}

namespace {

using CaptureState = std::shared_ptr<NativeCapture::State>;

void capture_list(CaptureState const&, std::string const&, CommandReply reply)
{
    std::thread([reply = std::move(reply)] {
        auto sources = audio_sources();
        std::string const text = devices_json(sources);
        release_sources(sources);
        reply(CommandOutcome::answer(text));
    }).detach();
}

void capture_open(CaptureState const& state, std::string const& args_json, CommandReply reply)
{
    std::thread([state, device = text_argument(args_json, "deviceId"), reply = std::move(reply)] {
        Opened opened = open_source(device, state->emit);
        if (!opened.mic)
            return reply(CommandOutcome::error(opened.refusal));
        std::uint64_t handle = 0;
        {
            std::lock_guard lock(state->mutex);
            handle = ++state->last_handle;
            state->mics.emplace(handle, opened.mic);
        }
        opened.mic->handle = handle;
        json::Value answer = json::Value::object();
        answer.push("deviceId", json::Value(opened.device));
        answer.push("handle", json::Value(handle));
        answer.push("label", json::Value(opened.label.empty() ? std::string("Microphone") : opened.label));
        answer.push("sampleRate", json::Value(static_cast<std::uint64_t>(opened.rate)));
        reply(CommandOutcome::answer(json::write(answer)));
    }).detach();
}

std::shared_ptr<Mic> mic_of(CaptureState const& state, std::string const& args_json)
{
    auto const handle = handle_of(args_json);
    return handle ? state->find(*handle) : nullptr;
}

void capture_close(CaptureState const& state, std::string const& args_json, CommandReply reply)
{
    auto const handle = handle_of(args_json);
    if (auto mic = handle ? state->find(*handle) : nullptr) {
        {
            std::lock_guard lock(state->mutex);
            state->mics.erase(*handle);
        }
        // Stopping a pipeline waits for its threads: not on the main loop.
        std::thread([mic = std::move(mic)]() mutable { mic.reset(); }).detach();
    }
    reply(CommandOutcome::answer("null"));
}

void capture_start(CaptureState const& state, std::string const& args_json, CommandReply reply)
{
    auto const mic = mic_of(state, args_json);
    if (!mic)
        return reply(CommandOutcome::error(not_on));
    std::lock_guard lock(mic->mutex);
    mic->samples.clear();
    mic->recording = true;
    reply(CommandOutcome::answer("null"));
}

void capture_stop(CaptureState const& state, std::string const& args_json, CommandReply reply)
{
    auto const mic = mic_of(state, args_json);
    if (!mic)
        return reply(CommandOutcome::answer("null"));
    std::vector<float> samples;
    {
        std::lock_guard lock(mic->mutex);
        mic->recording = false;
        samples.swap(mic->samples);
    }
    if (samples.empty())
        return reply(CommandOutcome::answer("null"));
    std::thread([mic, samples = std::move(samples), reply = std::move(reply)] {
        reply(CommandOutcome::answer(take_answer_json(encode_take(samples, mic->rate))));
    }).detach();
}

}

bool NativeCapture::handle(std::string_view command, std::string const& args_json, CommandReply reply)
{
    struct CaptureCommand {
        std::string_view name;
        void (*body)(CaptureState const&, std::string const&, CommandReply);
    };
    static constexpr CaptureCommand commands[] = {
#define CAPTURE_COMMAND(name) { #name, capture_##name },
#include "page_table.def"
    };
    for (auto const& known : commands) {
        if (known.name == command) {
            known.body(m_state, args_json, std::move(reply));
            return true;
        }
    }
    return false;
}

}
