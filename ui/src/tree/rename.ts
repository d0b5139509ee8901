// What the inline rename selects at first: the name up to its last dot, so
// typing keeps the extension; the whole name when the only dot leads it.

export function rename_selection(name: string): [number, number] {
  const dot = name.lastIndexOf('.');
  return [0, dot > 0 ? dot : name.length];
}
