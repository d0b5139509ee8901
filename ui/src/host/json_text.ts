// The JSON text of everything the page sends: object keys in ascending
// byte order (the order the shell's own writer keeps), undefined and
// numbers that are not finite written as null.

import { compare_bytes } from '../lib/format';

export type Json = null | boolean | number | string | undefined | Json[] | { [key: string]: Json };

function write(value: Json, out: string[]): void {
  if (value === null || value === undefined) {
    out.push('null');
    return;
  }
  if (typeof value === 'number') {
    out.push(Number.isFinite(value) ? JSON.stringify(value) : 'null');
    return;
  }
  if (typeof value === 'string' || typeof value === 'boolean') {
    out.push(JSON.stringify(value));
    return;
  }
  if (Array.isArray(value)) {
    out.push('[');
    value.forEach((element, index) => {
      if (index > 0)
        out.push(',');
      write(element, out);
    });
    out.push(']');
    return;
  }
  out.push('{');
  Object.keys(value).sort(compare_bytes).forEach((key, index) => {
    if (index > 0)
      out.push(',');
    out.push(JSON.stringify(key), ':');
    write(value[key], out);
  });
  out.push('}');
}

export function json_text(value: Json): string {
  const out: string[] = [];
  write(value, out);
  return out.join('');
}
