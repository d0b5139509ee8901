// Project paths as the page handles them: "/"-separated, "" the root.

/** The text after the last "/"; the whole path when it has none. */
export function last_segment(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The text before the last "/"; "" (the root) when there is none. */
export function parent_folder(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash);
}

/** Whether `path` is `folder` or lies inside it. */
export function is_at_or_under(path: string, folder: string): boolean {
  return path === folder || path.startsWith(folder + '/');
}

export const ARCHIVE = '.archive';

export function in_archive(path: string): boolean {
  return is_at_or_under(path, ARCHIVE);
}

/** Every folder above `path`, from the top down: a/b/c gives a, a/b. */
export function folders_above(path: string): string[] {
  const parts = path.split('/');
  const out: string[] = [];
  for (let i = 1; i < parts.length; i += 1)
    out.push(parts.slice(0, i).join('/'));
  return out;
}

/**
 * The page link "/{path}" that resolves back to exactly `path`: a page
 * link is cut at "?" or "#" and has its "%" escapes decoded, so those three
 * are written as escapes themselves.
 */
export function root_link(path: string): string {
  return `/${path.replace(/[%?#]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`)}`;
}
