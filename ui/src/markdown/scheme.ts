// Whether a link target names a scheme: the text before its first ":" is
// not empty and holds only ASCII letters, digits, "+", "-" and ".". A drive
// letter counts as a scheme; relative and root-relative paths and fragments
// have none.

const SCHEME = /^([A-Za-z0-9+.-]+):/;

/** The scheme in ASCII lower case, or undefined. */
export function scheme_of(target: string): string | undefined {
  const found = SCHEME.exec(target);
  return found ? found[1]!.toLowerCase() : undefined;
}

/** A link may keep its target: no scheme, or http, https or mailto. */
export function link_allowed(target: string): boolean {
  const scheme = scheme_of(target);
  return scheme === undefined || scheme === 'http' || scheme === 'https' || scheme === 'mailto';
}
