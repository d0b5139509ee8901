// Escaping of text written into HTML: the ampersand, the double quote and
// the angle brackets; an apostrophe stays as it is.

const SPECIAL = /[&"<>]/g;
const ANY_SPECIAL = /[&"<>]/;
const ENTITY: Record<string, string> = { '&': '&amp;', '"': '&quot;', '<': '&lt;', '>': '&gt;' };

export function escape_html(text: string): string {
  return ANY_SPECIAL.test(text) ? text.replace(SPECIAL, (c) => ENTITY[c]!) : text;
}
