// A rendered Markdown piece brought up to date in place: a long page whose
// agent changed one paragraph keeps every other block's nodes, so the
// engine lays out, and the minimap copies, only what changed instead of
// the whole page; a sound player or picture that did not change stays as
// it was.

let inert: Document | undefined;

/**
 * Makes `element`'s content what setting its inner HTML to `html` makes.
 * The new HTML is parsed apart, in a document that loads nothing; the
 * children that begin and end the old content and equal the new ones stay.
 */
export function patch_html(element: Element, html: string): void {
  if (!element.firstChild) {
    element.innerHTML = html;
    return;
  }
  inert ??= document.implementation.createHTMLDocument('');
  const parsed = inert.createElement(element.localName);
  parsed.innerHTML = html;
  const old = element.childNodes;
  const fresh = parsed.childNodes;
  let head = 0;
  while (head < old.length && head < fresh.length && old[head]!.isEqualNode(fresh[head]!))
    head += 1;
  let tail = 0;
  while (tail < old.length - head && tail < fresh.length - head
    && old[old.length - 1 - tail]!.isEqualNode(fresh[fresh.length - 1 - tail]!))
    tail += 1;
  const after = tail > 0 ? old[old.length - tail]! : null;
  for (let i = old.length - tail - 1; i >= head; i -= 1)
    old[i]!.remove();
  const added = [...fresh].slice(head, fresh.length - tail);
  if (added.length === 0)
    return;
  const fragment = document.createDocumentFragment();
  for (const node of added)
    fragment.append(document.adoptNode(node));
  element.insertBefore(fragment, after);
}
