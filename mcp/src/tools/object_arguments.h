#pragma once

// The members of the objects that tools take inside their arguments (a
// media option, a part, a scene, a script line), declared once for the
// element schemas of schema.h and for their readers (scene_objects.cpp,
// the recording tools).

#include "tools/shared_arguments.h"

#include <string_view>

namespace tarnwick::mcp {

inline constexpr Text<> option_label { "label", "A short name the user sees, e.g. \"Wide, dusk\"." };
inline constexpr Text<> option_model { "model", "The model or tool that made it." };
inline constexpr Text<> option_prompt { "prompt", "The prompt it was generated from." };
// `source` of shared_arguments.h.

inline constexpr Flag part_continues { "continues", "Keep the audio of the previous scene's part with the same name playing instead of starting one. Give a continuing part no options. Default false." };
inline constexpr NonBlankText part_name { "name", "What the part is, shown to the user as its heading, e.g. \"Visuals\", \"Narration\", \"Characters\". Use the same name across scenes for the same kind of thing.",
    "each part needs a \"name\", e.g. \"Visuals\" or \"Narration\"" };
inline constexpr List<> part_options { "options", "Media options to add straight away; the first is selected.", option_object };
inline constexpr Number part_trim_start { "trim_start", "Seconds into the selected media where the scene starts playing it.", 0 };

inline constexpr Number scene_duration { "duration", "Seconds. Default 4.", 0.25 };
inline constexpr Whole<> scene_index { "index", "Its place in the list, 0 for first." };
inline constexpr Text<> scene_notes { "notes", "What it shows or should feel like." };
inline constexpr List<> scene_parts { "parts", "Its parts, in the order the user sees them.", part_object };
inline constexpr Text<> scene_script { "script", "The voiceover line said over it." };
inline constexpr Text<> scene_title { "title", "A short title, e.g. \"Rome burns\"." };

inline constexpr Text<> line_direction { "direction", "How to say it, shown above the words, e.g. \"Quiet authority; let the last line land.\"" };
inline constexpr Text<Need::Required> line_text { "text", "The words to say. *Asterisks* mark a word to lean on." };
inline constexpr Text<> line_title { "title", "A short name, e.g. \"Opening\" or \"The sling\"." };

}
