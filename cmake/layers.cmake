# The libraries of the whole tree in layers, from the bottom up; libraries
# named together (comma-separated) form one layer. A library links only
# libraries of lower layers, and every source includes only headers of its
# own target and of the libraries it links (directly, or through their
# public links). Every library must be placed here, with the folders (or
# single files) that are its own, named from the top of the tree; a file
# belongs to the library with the longest folder that holds it.
# check_tree_layers.cmake checks the includes in every build, and
# tarnwick_check_tree_layers() the links at every configure; the folder
# layers and the front end's libraries below are checked by the same
# include check.
set(TARNWICK_LAYERS
  tarnwick_base,tarnwick_page_table,tarnwick-hold-bind,tarnwick_checked_text
  tarnwick_platform,tarnwick_webview_assets
  tarnwick_core_shared,tarnwick_test_support,tarnwick_app_assets,tarnwick_fixture_assets
  tarnwick_core,tarnwick_media_request,tarnwick_webview_take
  tarnwick_config,tarnwick_test_support_core,tarnwick_webview_media,tarnwick_wire_types
  tarnwick_update_request,tarnwick_build_settings,tarnwick_webview
  tarnwick_update,tarnwick_webview_testing
  tarnwick_mcp,tarnwick_core_calls
  tarnwick_shell,tarnwick_test_support_mcp
  tarnwick_desktop)

# The value-or-error type, ASCII, UTF-8, a sentence's first letter.
set(TARNWICK_FOLDERS_tarnwick_base base/src)
set(TARNWICK_FOLDERS_tarnwick_page_table shell/page)
set(TARNWICK_FOLDERS_tarnwick-hold-bind shell/tests/e2e/preload)
# The operating system.
set(TARNWICK_FOLDERS_tarnwick_platform platform/src)
set(TARNWICK_FOLDERS_tarnwick_test_support test-support/src)
# The project model: the folders shared with the front end, then the rest.
set(TARNWICK_FOLDERS_tarnwick_core_shared
  core/src/util core/src/json core/src/error core/src/paths core/src/page core/src/timeline)
set(TARNWICK_FOLDERS_tarnwick_core core/src)
set(TARNWICK_FOLDERS_tarnwick_test_support_core test-support/core)
# The generated files kept in the tree, and the page's wire types.
set(TARNWICK_FOLDERS_tarnwick_checked_text core/checked_text)
set(TARNWICK_FOLDERS_tarnwick_wire_types core/wire_types)
# The configuration folder and its files.
set(TARNWICK_FOLDERS_tarnwick_config config/src)
# The self-updater, and what update_app asks of it.
set(TARNWICK_FOLDERS_tarnwick_update_request shell/src/update/request)
set(TARNWICK_FOLDERS_tarnwick_build_settings shell/src/update/build_settings.h)
set(TARNWICK_FOLDERS_tarnwick_update shell/src/update)
# The agent side.
set(TARNWICK_FOLDERS_tarnwick_mcp mcp/src)
set(TARNWICK_FOLDERS_tarnwick_test_support_mcp test-support/agent)
set(TARNWICK_FOLDERS_tarnwick_core_calls wasm/src)
# The window's layer: assets, media server, capture, the window.
set(TARNWICK_FOLDERS_tarnwick_webview_assets
  shell/webview/src/assets shell/webview/src/window/app_context.h shell/webview/src/window/app_context.cpp)
set(TARNWICK_FOLDERS_tarnwick_media_request shell/webview/src/media_request)
set(TARNWICK_FOLDERS_tarnwick_webview_media shell/webview/src/media)
set(TARNWICK_FOLDERS_tarnwick_webview_take
  shell/webview/src/capture/take_encoding.h shell/webview/src/capture/take_encoding.cpp)
set(TARNWICK_FOLDERS_tarnwick_webview shell/webview/src/capture shell/webview/src/window)
# Generated from the built front end, or only joining others.
set(TARNWICK_FOLDERS_tarnwick_app_assets)
set(TARNWICK_FOLDERS_tarnwick_fixture_assets)
set(TARNWICK_FOLDERS_tarnwick_webview_testing)
# The shell and the desktop start-up.
set(TARNWICK_FOLDERS_tarnwick_shell shell/src/lib shell/src/commands)
set(TARNWICK_FOLDERS_tarnwick_desktop shell/src/app)

# The folders of a layered folder (one include root shared by its folders)
# in layers of their own, bottom up in the same way: a source includes
# headers of its own folder and of folders in lower layers only, so a
# folder never reaches up and no two folders include each other. Every
# folder of a layered folder must be placed in its layers.
set(TARNWICK_LAYERED_FOLDERS core/src)
set(TARNWICK_FOLDER_LAYERS_core/src
  util
  json,error
  paths
  page,timeline
  store
  project
  history,recording
  wire,services
  requests,batch,export)

# The libraries also built for the front end with Emscripten (wasm/).
# Besides their own headers and those of what they link, their sources
# include only the standard library, and none of the headers Emscripten's
# libc++ lacks or that need threads, a file system or ICU.
set(TARNWICK_FRONT_END_LIBRARIES tarnwick_core_shared)
set(TARNWICK_FRONT_END_FORBIDDEN_HEADERS
  filesystem thread mutex shared_mutex condition_variable future stop_token semaphore latch barrier
  format expected)
