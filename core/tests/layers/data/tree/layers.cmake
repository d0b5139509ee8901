set(TARNWICK_LAYERS low,side high)
set(TARNWICK_FOLDERS_low src/low)
set(TARNWICK_FOLDERS_side src/side)
set(TARNWICK_FOLDERS_high src/high)
# high's folders in layers of their own: bottom and beside, then top.
set(TARNWICK_LAYERED_FOLDERS src/high)
set(TARNWICK_FOLDER_LAYERS_src/high bottom,beside top)
# low also builds for the front end.
set(TARNWICK_FRONT_END_LIBRARIES low)
set(TARNWICK_FRONT_END_FORBIDDEN_HEADERS thread)
