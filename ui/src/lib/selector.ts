// Selectors built from data: an id may hold quotes or backslashes, which
// would end the attribute value early or break the selector.

/** `[name="value"]` with the value escaped for CSS. */
export function attribute_selector(name: string, value: string): string {
  return `[${name}="${CSS.escape(value)}"]`;
}
