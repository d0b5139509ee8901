// A rendered Markdown piece brought up to date in place: a long page whose
// agent changed one paragraph keeps every other block's nodes, so the
// engine lays out, and the minimap copies, only what changed instead of
// the whole page; a sound player or picture that did not change stays as
// it was.

let inert: Document | undefined;
// The HTML each element was last given.
const given = new WeakMap<Element, string>();
// The parts each element was last given, with how many nodes each made.
const given_parts = new WeakMap<Element, { parts: readonly string[]; nodes: number[] }>();

function parsed_apart(element: Element, html: string): NodeListOf<ChildNode> {
  inert ??= document.implementation.createHTMLDocument('');
  const parsed = inert.createElement(element.localName);
  parsed.innerHTML = html;
  return parsed.childNodes;
}

function insert(element: Element, nodes: readonly Node[], before: Node | null): void {
  if (nodes.length === 0)
    return;
  const fragment = document.createDocumentFragment();
  for (const node of nodes)
    fragment.append(document.adoptNode(node));
  element.insertBefore(fragment, before);
}

/**
 * Makes `element`'s content what setting its inner HTML to `html` makes,
 * for HTML whose elements all close (as rendered Markdown's do). The new
 * HTML is parsed apart, in a document that loads nothing; the children
 * that begin and end the old content and equal the new ones stay.
 */
export function patch_html(element: Element, html: string): void {
  const before = given.get(element);
  given.set(element, html);
  given_parts.delete(element);
  if (!element.firstChild) {
    element.innerHTML = html;
    return;
  }
  // A page growing as it renders: what was given before stays, and only
  // the blocks that follow it are parsed (they begin with a tag, so no text
  // joins the text before).
  if (before !== undefined && html.length > before.length && html.startsWith(before) && html[before.length] === '<') {
    insert(element, [...parsed_apart(element, html.slice(before.length))], null);
    return;
  }
  const old = element.childNodes;
  const fresh = parsed_apart(element, html);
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
  insert(element, [...fresh].slice(head, fresh.length - tail), after);
}


/**
 * The same for HTML given as its parts, each one or more whole top-level
 * blocks: only the parts that changed are parsed and their nodes replaced,
 * so a long page growing, or changed in one place, costs what changed.
 */
export function patch_parts(element: Element, parts: readonly string[]): void {
  const before = given_parts.get(element);
  given.delete(element);
  if (!before || before.nodes.reduce((sum, n) => sum + n, 0) !== element.childNodes.length) {
    element.replaceChildren();
    const record = { parts, nodes: [] };
    given_parts.set(element, record);
    insert_parts(element, record, parts, 0, parts.length, null);
    return;
  }
  const old = before.parts;
  let head = 0;
  while (head < old.length && head < parts.length && old[head] === parts[head])
    head += 1;
  let tail = 0;
  while (tail < old.length - head && tail < parts.length - head && old[old.length - 1 - tail] === parts[parts.length - 1 - tail])
    tail += 1;
  let first = 0;
  for (let i = 0; i < head; i += 1)
    first += before.nodes[i]!;
  let gone = 0;
  for (let i = head; i < old.length - tail; i += 1)
    gone += before.nodes[i]!;
  for (let i = gone - 1; i >= 0; i -= 1)
    element.childNodes[first + i]!.remove();
  const after = element.childNodes[first] ?? null;
  const kept = { parts, nodes: [...before.nodes.slice(0, head), ...before.nodes.slice(old.length - tail)] };
  given_parts.set(element, kept);
  insert_parts(element, kept, parts, head, parts.length - tail, after);
}

// Stands between two parts parsed together; rendered Markdown holds no
// comment of this text (its raw HTML becomes text).
const PART_BREAK = 'part-break';

// The parts' nodes, parsed at once, with how many each part made; undefined
// when a part left an element open that took in the next.
function parsed_parts(element: Element, parts: readonly string[]): { nodes: Node[]; counts: number[] } | undefined {
  const nodes: Node[] = [];
  const counts: number[] = [];
  let count = 0;
  for (const node of [...parsed_apart(element, parts.join(`<!--${PART_BREAK}-->`))]) {
    if (node.nodeType === Node.COMMENT_NODE && (node as Comment).data === PART_BREAK) {
      counts.push(count);
      count = 0;
      continue;
    }
    nodes.push(node);
    count += 1;
  }
  counts.push(count);
  return counts.length === parts.length ? { nodes, counts } : undefined;
}

function insert_parts(element: Element, record: { nodes: number[] }, parts: readonly string[], from: number, to: number,
  before: Node | null): void {
  const given_now = parts.slice(from, to);
  let parsed = given_now.length > 0 ? parsed_parts(element, given_now) : { nodes: [], counts: [] };
  if (!parsed) {
    parsed = { nodes: [], counts: [] };
    for (const part of given_now) {
      const nodes = parsed_apart(element, part);
      parsed.counts.push(nodes.length);
      for (const node of nodes)
        parsed.nodes.push(node);
    }
  }
  record.nodes = [...record.nodes.slice(0, from), ...parsed.counts, ...record.nodes.slice(from)];
  insert(element, parsed.nodes, before);
}
