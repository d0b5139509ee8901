// Reading the host's answers and event payloads into typed records, with
// one set of rules for every command: unknown keys are skipped, a missing
// required key or a value of the wrong kind fails with a message naming
// it, optional keys take their default, lists may come as any iterable.

export class DecodeError extends Error {}

export type Decoder<T> = (value: unknown) => T;

/** What a command or request answers: its value, or the text of its failure to show. */
export type Answer<T> = { ok: true; value: T } | { ok: false; error: string };

function describe(value: unknown): string {
  if (value === null || value === undefined)
    return 'null';
  if (typeof value === 'boolean')
    return `boolean \`${String(value)}\``;
  if (typeof value === 'number')
    return Number.isInteger(value) ? `integer \`${String(value)}\`` : `floating point \`${String(value)}\``;
  if (typeof value === 'bigint')
    return `integer \`${value.toString()}\``;
  if (typeof value === 'string')
    return `string ${JSON.stringify(value)}`;
  if (Array.isArray(value))
    return 'sequence';
  return 'map';
}

function fail(value: unknown, expected: string): never {
  throw new DecodeError(`invalid type: ${describe(value)}, expected ${expected}`);
}

export const text: Decoder<string> = (value) => (typeof value === 'string' ? value : fail(value, 'a string'));

export const bool: Decoder<boolean> = (value) => (typeof value === 'boolean' ? value : fail(value, 'a boolean'));

export const number: Decoder<number> = (value) => {
  if (typeof value === 'number')
    return value;
  if (typeof value === 'bigint')
    return Number(value);
  return fail(value, 'f64');
};

const U64_MAX = (1n << 64n) - 1n;

/** A whole number from 0 to 2^64 − 1, as a number or a big integer. */
export const whole: Decoder<number> = (value) => {
  if (typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= Number(U64_MAX))
    return value;
  if (typeof value === 'bigint' && value >= 0n && value <= U64_MAX)
    return Number(value);
  return fail(value, 'u64');
};

/** A signed whole number. */
export const integer: Decoder<number> = (value) => {
  if (typeof value === 'number' && Number.isInteger(value))
    return value;
  return fail(value, 'i64');
};

/** The answer of a command that answers nothing. */
export const unit: Decoder<null> = (value) => (value === null || value === undefined ? null : fail(value, 'unit'));

export function one_of<const T extends string>(...names: T[]): Decoder<T> {
  return (value) => {
    if (typeof value !== 'string')
      return fail(value, 'a string');
    if ((names as string[]).includes(value))
      return value as T;
    throw new DecodeError(`unknown variant \`${value}\`, expected one of ${names.map((n) => `\`${n}\``).join(', ')}`);
  };
}

export function list<T>(item: Decoder<T>): Decoder<T[]> {
  return (value) => {
    const iterable = value !== null && typeof value === 'object' && Symbol.iterator in value;
    if (!iterable || typeof value === 'string')
      return fail(value, 'a sequence');
    const out: T[] = [];
    for (const element of value as Iterable<unknown>)
      out.push(item(element));
    return out;
  };
}

/** Null or undefined read as none; anything else through `inner`. */
export function nullable<T>(inner: Decoder<T>): Decoder<T | undefined> {
  return (value) => (value === null || value === undefined ? undefined : inner(value));
}

/** An object whose values all read through `inner`. */
export function map_of<T>(inner: Decoder<T>): Decoder<Record<string, T>> {
  return (value) => {
    if (value === null || typeof value !== 'object' || Array.isArray(value))
      return fail(value, 'a map');
    const out: Record<string, T> = {};
    for (const [key, element] of Object.entries(value))
      out[key] = inner(element);
    return out;
  };
}

// A field of a record: required, optional (absent when missing or null),
// or with a default when missing or null.
interface Field<T, Optional extends boolean = boolean> {
  read(value: unknown, present: boolean, key: string): T;
  optional: Optional;
}

export function required<T>(inner: Decoder<T>): Field<T, false> {
  return {
    optional: false,
    read: (value, present, key) => {
      if (!present)
        throw new DecodeError(`missing field \`${key}\``);
      return inner(value);
    },
  };
}

export function optional<T>(inner: Decoder<T>): Field<T | undefined, true> {
  return {
    optional: true,
    read: (value, present) => (!present || value === null || value === undefined ? undefined : inner(value)),
  };
}

export function or_default<T>(inner: Decoder<T>, fallback: () => NoInfer<T>): Field<T, false> {
  return {
    optional: false,
    read: (value, present) => (!present || value === null || value === undefined ? fallback() : inner(value)),
  };
}

type Fields = Record<string, Field<unknown, boolean>>;
type FieldValue<F> = F extends Field<infer T, boolean> ? T : never;
type RequiredKeys<F extends Fields> = { [K in keyof F]: F[K]['optional'] extends true ? never : K }[keyof F];
type OptionalKeys<F extends Fields> = { [K in keyof F]: F[K]['optional'] extends true ? K : never }[keyof F];
type Flatten<T> = { [K in keyof T]: T[K] };
export type RecordOf<F extends Fields> =
  Flatten<{ [K in RequiredKeys<F>]: FieldValue<F[K]> } & { [K in OptionalKeys<F>]?: Exclude<FieldValue<F[K]>, undefined> }>;

/** A record read by key; keys it does not name are skipped. */
export function record<F extends Fields>(fields: F): Decoder<RecordOf<F>> {
  return (value) => {
    if (value === null || typeof value !== 'object' || Array.isArray(value))
      return fail(value, 'a map');
    const source = value as Record<string, unknown>;
    const out: Record<string, unknown> = {};
    for (const [key, field] of Object.entries(fields)) {
      const present = Object.prototype.hasOwnProperty.call(source, key);
      const read = field.read(source[key], present, key);
      if (read !== undefined || !field.optional)
        out[key] = read;
    }
    return out as RecordOf<F>;
  };
}

/** Reads with `decoder`; a failure becomes its message. */
export function decode<T>(decoder: Decoder<T>, value: unknown): { ok: true; value: T } | { ok: false; error: string } {
  try {
    return { ok: true, value: decoder(value) };
  } catch (error) {
    if (error instanceof DecodeError)
      return { ok: false, error: error.message };
    throw error;
  }
}
