# The folders of core/src in layers, from the bottom up; folders named
# together (comma-separated) form one layer. A source may include headers
# of its own folder and of folders in lower layers only, so a folder never
# reaches up and no two folders include each other. Every folder of
# core/src must be placed here; check_layers.cmake enforces it in every
# build.
set(TARNWICK_CORE_LAYERS
  util
  json,error
  paths
  page,timeline
  store
  project
  history,recording
  wire,services
  requests,batch,export)

# The folders also built for the front end with Emscripten (wasm/). Their
# sources include only each other and the standard library, and none of
# the headers Emscripten's libc++ lacks or that need threads, a file
# system or ICU.
set(TARNWICK_SHARED_DIRS util json error paths page timeline)
set(TARNWICK_SHARED_FORBIDDEN_HEADERS
  filesystem thread mutex shared_mutex condition_variable future stop_token semaphore latch barrier
  format expected)
