// Stands in for the WebAssembly core in builds made without Emscripten.
export default function create_core_module(): Promise<never> {
  return Promise.reject(new Error('this build has no shared core'));
}
