/** The filled triangle drawn over a video's first picture, as markup: the pages' writer and the gallery both draw it. */
export const PLAY_ICON = '<svg class="icon" viewBox="0 0 24 24" fill="currentColor" stroke="none" aria-hidden="true"><path d="M7 4v16l13-8z"></path></svg>';
