// An agent's one update_app call: the official MCP SDK client through the
// app's stdio relay, printing the tool result as one JSON object.
// Environment: RELAY_PROGRAM, CONFIG_DIR; the first argument is the tool's
// arguments as JSON.
import { sdkPeer } from "../../../../test-support/e2e/harness.mjs";

const { failure, newClient, relayTransport } = await sdkPeer();

const client = newClient();
let report;
try {
  await client.connect(relayTransport());
  const result = await client.callTool({ name: "update_app", arguments: JSON.parse(process.argv[2] ?? "{}") });
  report = { isError: result.isError ?? false, text: result.content?.[0]?.text ?? "", structured: result.structuredContent ?? null };
} catch (error) {
  report = { error: failure(error) };
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
