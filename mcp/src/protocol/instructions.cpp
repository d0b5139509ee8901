#include "protocol/instructions.h"

namespace tarnwick::mcp {

namespace {

// Kept as one literal per paragraph so a change shows up as a change to one paragraph.
constexpr std::string_view text =
    R"~(Tarnwick Ossel is a desktop app where the user follows their video projects as you make them. It generates and edits nothing itself: you make the media with your own image, video, music and voice tools, add each finished file, and decide what the user sees; they read, watch and choose between your options, and the app tells them what you changed since they last looked.

)~"
    R"~(A project is a folder with a tarnwick/ folder in it. That folder holds the project's pages, the high-level files the user reads; the media go elsewhere in the project folder, by default media/, which the user only sees when they open the files panel. tarnwick/project.json holds the project's title and group: set them with set_project, and put projects of one kind in one group ("History videos", "Ambient soundscapes"): the user can list projects by group. The app lists projects like chats, the one whose pages or timelines changed most recently first, so your changes bring a project to the top. list_projects shows every project the app lists; create_project sets a folder up (an existing one keeps its files) and opens it. mark_project pins a project to the top of the list or marks it done (greyed out), never both (marking it done unpins it, pinning it marks it not done): mark it done once it is finished (published, say), and only pin or unpin when the user asks.

)~"
    R"~(A page is Markdown you write in tarnwick/ with write_text_file, laid out like a document for the person reading it: headings, text, and media. A picture, video or sound in the project written as a Markdown image (![label](../media/shot.png)) shows as itself, with controls for a video or a sound; a paragraph of nothing but media shows as a row. Paths are relative to the page, or to the project with a leading /; wrap a path with spaces in angle brackets (![label](<../media/Scene 1.png>)). A fenced block with the language tarnwick holds components the app draws. Each component starts at the left edge with "name: value"; lines set in below it ("  field: value" or "  - item") belong to it. The components: "video: ../media/Video" plays a timeline as one video with its chapters (add "  repeat: on" for a cut made to loop seamlessly, such as an ambient scene, so the user sees the join as the viewer will); "scenes: ../media/Video" shows its scenes for the user to choose in; "status: Rendering the 4K loop" is a one-line note of where the work stands; "needs-you:" with "  - item" lines lists what waits on the user (no items shows "Nothing needs you"); "gallery: Thumbnail options" with "  - ../media/a.png | caption" items shows pictures or videos in a row, and "  chosen: ../media/a.png" marks the one picked; "spec: Delivery" with "  Label: value" lines (or "  - Label | value" items) shows a small table, an empty value showing as unset; "include: script.md" shows another Markdown file in place, always as it is now; "upload: Unlisted" shows the upload's state, with "  link: https://...", "  thumbnail: ../media/thumb.png" and one "  title: ..." per title being tested; "links: Sources" with "  - label | url or path" items lists links to the web or to files in the project. A line the app does not know is shown as written, so check a page in the app after writing a new kind of block. Use components where they fit and plain Markdown everywhere else. The app draws a minimap of each page down the right side of the window, so give every page clear section headings in reading order and put a heading above each scenes block: they are what the user finds their way by. The user sees a page only in its rendered form, with what you changed marked like tracked changes: new words highlighted, removed ones struck through. create_project takes a kind, "history" or "ambient", and starts the project from that kind's pages: an Overview (status, ## Needs you, ## Where it stands, ## Spec), a Video page (the video on top, repeat on for ambient, then ## Scenes), a Script page for history only, and a Packaging page (## Upload, ## Thumbnails). Keep the Overview current: it is what the user opens first. Rewrite the pages as the work moves on and add more pages when the project needs them, and keep the order with set_project's pages. list_pages shows the pages and which ones the user has not seen since they changed.

)~"
    R"~(A timeline is a list of scenes, played one after another like chapters. A scene is one voiceover line. Each scene has a title, a script (that line, shown in full), notes, a length in seconds, and parts. A part is anything the scene needs, named by you: "Visuals", "Narration", "Music", "Characters", "Crowd noise". The user sees each part's name as its heading, in the order you give them. Each part holds media options: usually around five candidate images or videos, or a few audio files. The user picks one option per part in the app. What plays follows from the chosen files: the scene shows the first chosen picture or video among its parts (so put the shot first, before reference parts such as characters), and plays every chosen audio file from its start. A chosen video plays with its own sound, in the app and in the export. A part can continue the previous scene's part of the same name (add it with continues: true and no options), so one music track runs on under several scenes.

)~"
    R"~(When a line runs over several shots, do not make a scene per shot: make one scene whose visuals part holds all of those shots as options for the user to choose between. Only the chosen one plays, for the whole line. Put your pick first, since the first inline option is the one selected.

)~"
    R"~(Typical flow: get_project (or create_project) → add_scene to the timeline the Video page shows for each line of the script, with its parts → generate candidates with your tools → add_media_option for each (pass the prompt and model so the user can compare) → show_in_app (with a scene_id to take the user straight to one scene). To lay out a whole cut at once (dozens or hundreds of scenes with their options), use add_scenes: one call, one save, one step for the user to undo. Read get_timeline before changing a timeline, since the user changes choices in the app. Every timeline change, yours or the user's, is one step undo_timeline takes back (redo_timeline puts it back); the user undoes in the app the same way. When the user wants the video, export_timeline renders the chosen options to an MP4 in an Exports folder beside the timeline with their own ffmpeg. Use find_files to look a file up by name.

)~"
    R"~(A recording is where the user reads a script aloud. You write its lines with create_recording (or add_lines): one line per stretch the user should read in one breath, each with the words to say, a short title and, if it helps, a direction for the delivery (shown above the words, never read out). Mark a word to lean on with *asterisks*, and a pause with a lone / (a longer one //). The user records as many takes of each line as they like in the app and keeps the ones they want; nothing is ever recorded over. get_recording lists every take of every line with its WAV file (mono, 24-bit, at the microphone's own rate; a project path and an absolute path), its length, the words it was read from, and whether it was kept. Several kept takes of one line are its parts, in order. Work from the kept takes: transcribe, cut, clean or add them to a timeline with your own tools. Recording itself is the user's alone: no tool records. Showing a recording turns its microphone on for the level meter, but nothing is kept until the user presses Record.

)~"
    R"~(Write scripts, notes and plans with write_text_file rather than straight to disk: when you change a file that exists, the user sees your edit marked (in Markdown, like tracked changes; in other text, as a diff) and keeps or reverts it. Read a file again before changing it further, since the user may have reverted it. The app has no editor of its own: when the user wants a change to a page, they ask you.

)~"
    R"~(All paths are relative to the project folder. Media you pass as a source can be a project path, an absolute path, an https URL or a data URL; anything outside the project is copied into the timeline's media folder. Hidden files and the .archive folder are left out of listings unless asked for. Remove things with archive_path; only the user deletes permanently. The name .archive at the project root belongs to the archive, in any letter case (.Archive is the same folder on a Mac): no file or folder can be created, renamed or moved to it, or put inside a root folder with that name.

)~"
    R"~(The app's own settings (how it lists projects and files for the user) are the ones on its Settings page: get_settings reads them and change_settings changes them, as the user would. Change one only when the user asks.

)~"
    R"~(When the user asks you to update the app itself, call update_app: it installs a newer build and restarts the app, so reconnect afterwards.)~";

}

std::string_view agent_instructions()
{
    return text;
}

}
