// A long Markdown text cut where a top-level block begins after a blank
// line and nothing before can reach into it, so the parts parse on their
// own to the same HTML. The parser's time grows faster than the text when
// it holds many lists, and a page redrawn after a small change then only
// parses the parts that changed.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
// Blocks that a blank line does not end: script, pre, style and textarea
// elements, comments, processing instructions, declarations and CDATA.
const HTML_OPEN: [RegExp, RegExp][] = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:\s|>|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];
// A line that continues or may continue what came before it.
const CONTINUES = /^(?:[ \t]|[-+*>](?:[ \t]|$)|[0-9]{1,9}[.)](?:[ \t]|$)|$)/;

/** The [start, end) ranges of the parts, in UTF-16 indices; one part when the text cannot be cut. */
export function safe_chunks(text: string): [number, number][] {
  // A lone carriage return ends a line too; such texts are rare, and kept whole.
  // Definitions and footnotes ("[label]:", whose label may hold escapes and
  // line breaks) reach across the whole text.
  if (text.includes(']:') || /\r(?!\n)/.test(text))
    return [[0, text.length]];
  const chunks: [number, number][] = [];
  let chunk_start = 0;
  let fence: { char: string; length: number } | undefined;
  let html_close: RegExp | undefined;
  let blank_before = false;
  let at = 0;
  while (at < text.length) {
    let end = text.indexOf('\n', at);
    end = end < 0 ? text.length : end + 1;
    const line = text.slice(at, end).replace(/\r?\n$|\r$/, '');
    if (fence) {
      const found = FENCE.exec(line);
      if (found && found[1]![0] === fence.char && found[1]!.length >= fence.length && line.slice(found[0].length).trim() === '')
        fence = undefined;
    } else if (html_close) {
      if (html_close.test(line))
        html_close = undefined;
    } else {
      if (blank_before && at > chunk_start && !CONTINUES.test(line)) {
        chunks.push([chunk_start, at]);
        chunk_start = at;
      }
      const found = FENCE.exec(line);
      if (found && !(found[1]![0] === '`' && line.slice(found[0].length).includes('`')))
        fence = { char: found[1]![0]!, length: found[1]!.length };
      for (const [open, close] of HTML_OPEN) {
        if (open.test(line) && !close.test(line.replace(open, ''))) {
          html_close = close;
          break;
        }
      }
    }
    blank_before = line.trim() === '';
    at = end;
  }
  chunks.push([chunk_start, text.length]);
  return chunks;
}
