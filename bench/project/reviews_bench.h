#pragma once

// The review figures, printed after the listing's.
void print_review_figures();
