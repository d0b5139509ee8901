export function describe(bridge, answer) {
  const host = bridge ? "host bridge on " + bridge.platform : "no host bridge";
  const secure = window.isSecureContext ? "secure context" : "not a secure context";
  return host + " · " + secure + " · module answers " + answer;
}
