set(TARNWICK_LAYERS low,side high)
set(TARNWICK_FOLDERS_low src/low)
set(TARNWICK_FOLDERS_side src/side)
set(TARNWICK_FOLDERS_high src/high)
