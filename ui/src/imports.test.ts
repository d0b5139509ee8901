// The front end's modules import one another without a circle, type
// imports included: a module can then be read, and tested, with only what
// lies below it.
import { readFileSync, readdirSync } from 'node:fs';
import { describe, expect, test } from 'vitest';

// vitest runs in the front end's folder.
const ROOT = `${process.cwd()}/src/`;

/** The path a relative specifier names from `file`. */
const resolved = (file: string, specifier: string) => new URL(specifier, `file://${file}`).pathname;
const join = (folder: string, name: string) => resolved(folder.endsWith('/') ? folder : `${folder}/`, name);
const relative = (path: string) => path.slice(ROOT.length);

function modules(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory())
      return modules(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** Each module's imports of other modules of the tree, by the tree's paths. */
function import_graph(): Map<string, string[]> {
  const known = new Set(modules(ROOT));
  const graph = new Map<string, string[]>();
  for (const file of known) {
    const text = readFileSync(file, 'utf8');
    const targets = [...text.matchAll(/^\s*(?:import|export)\s[^'"]*?from\s+['"](\.[^'"]+)['"]/gm)].flatMap((match) => {
      const base = resolved(file, match[1]!);
      return ['.ts', '.tsx', '/index.ts'].map((ending) => base + ending).filter((path) => known.has(path)).slice(0, 1);
    });
    graph.set(file, targets);
  }
  return graph;
}

/** The groups of modules that reach one another (Tarjan's strongly connected components of more than one module). */
function circles(graph: Map<string, string[]>): string[][] {
  const order = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const on_stack = new Set<string>();
  const found: string[][] = [];
  const visit = (node: string) => {
    order.set(node, order.size);
    low.set(node, order.get(node)!);
    stack.push(node);
    on_stack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!order.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node)!, low.get(next)!));
      } else if (on_stack.has(next)) {
        low.set(node, Math.min(low.get(node)!, order.get(next)!));
      }
    }
    if (low.get(node) !== order.get(node))
      return;
    const group: string[] = [];
    for (;;) {
      const member = stack.pop()!;
      on_stack.delete(member);
      group.push(relative(member));
      if (member === node)
        break;
    }
    if (group.length > 1)
      found.push(group.sort());
  };
  for (const node of graph.keys())
    if (!order.has(node))
      visit(node);
  return found;
}

describe('the modules of the front end', () => {
  test('import one another without a circle', () => {
    expect(circles(import_graph())).toEqual([]);
  });

  test('a circle is found, naming its modules', () => {
    const graph = new Map([[join(ROOT, 'a.ts'), [join(ROOT, 'b.ts')]], [join(ROOT, 'b.ts'), [join(ROOT, 'a.ts')]], [join(ROOT, 'c.ts'), []]]);
    expect(circles(graph)).toEqual([['a.ts', 'b.ts']]);
  });
});
