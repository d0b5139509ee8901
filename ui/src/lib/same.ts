// Field-by-field equality of the shell's records (plain objects, arrays,
// maps and sets of them), so that a list answered again unchanged does not
// replace the stored one and redraw its views.
export function same(a: unknown, b: unknown): boolean {
  if (Object.is(a, b))
    return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null)
    return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length)
      return false;
    return a.every((element, index) => same(element, b[index]));
  }
  if (a instanceof Map) {
    if (!(b instanceof Map) || a.size !== b.size)
      return false;
    for (const [key, value] of a) {
      if (!b.has(key) || !same(value, b.get(key)))
        return false;
    }
    return true;
  }
  if (a instanceof Set) {
    if (!(b instanceof Set) || a.size !== b.size)
      return false;
    for (const value of a) {
      if (!b.has(value))
        return false;
    }
    return true;
  }
  if (Array.isArray(b) || b instanceof Map || b instanceof Set)
    return false;
  const a_keys = Object.keys(a).filter((key) => (a as Record<string, unknown>)[key] !== undefined);
  const b_keys = Object.keys(b).filter((key) => (b as Record<string, unknown>)[key] !== undefined);
  if (a_keys.length !== b_keys.length)
    return false;
  return a_keys.every((key) => same((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}
