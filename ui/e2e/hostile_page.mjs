// A page an agent might write to run code in the app or load from outside:
// a script block, inline handlers, script and data links, a frame, an
// outside picture and a raw HTML block. `origin` is a site on loopback that
// nothing may reach. The pages suite and the real window's check share it.
export function hostile_page(origin) {
  return [
    '# Hostile page',
    '',
    '<script>window.__pwned = "script block"</script>',
    '',
    `Inline <img src="${origin}/inline.png" onerror="window.__pwned = 'onerror'"> and <b onclick="window.__pwned = 1">bold</b>.`,
    '',
    '[a script link](javascript:window.__pwned="javascript-link") and [a page](data:text/html,<script>parent.__pwned=1</script>)',
    '',
    `<iframe src="${origin}/frame.html"></iframe>`,
    '',
    `![outside picture](${origin}/outside.png)`,
    '',
    '<div onmouseover="window.__pwned = 1">raw block</div>',
    '',
  ].join('\n');
}
