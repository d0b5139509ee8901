// Lines of a text as the change marks and the text view compare them: a
// line ends after "\n", after "\r\n" or after a lone "\r"; the last line
// may have no ending. Starts are UTF-16 indices into the text.

/** The start of every line, 0 first; a text without characters has none. */
export function line_starts(text: string): number[] {
  const starts: number[] = [];
  if (text.length === 0)
    return starts;
  starts.push(0);
  // The engine's own search is far quicker than a loop over the characters.
  if (!text.includes('\r')) {
    for (let at = text.indexOf('\n'); at >= 0 && at + 1 < text.length; at = text.indexOf('\n', at + 1))
      starts.push(at + 1);
    return starts;
  }
  const ending = /\r\n?|\n/g;
  for (let found = ending.exec(text); found; found = ending.exec(text)) {
    if (ending.lastIndex < text.length)
      starts.push(ending.lastIndex);
  }
  return starts;
}

/** The lines themselves, each with its line ending. */
export function split_lines(text: string, starts: readonly number[] = line_starts(text)): string[] {
  const lines: string[] = new Array<string>(starts.length);
  for (let i = 0; i < starts.length; i += 1)
    lines[i] = text.slice(starts[i], i + 1 < starts.length ? starts[i + 1] : text.length);
  return lines;
}

/** The line without its ending: every trailing "\n" and "\r" removed. */
export function without_ending(line: string): string {
  let end = line.length;
  while (end > 0 && (line.charCodeAt(end - 1) === 10 || line.charCodeAt(end - 1) === 13))
    end -= 1;
  return line.slice(0, end);
}
