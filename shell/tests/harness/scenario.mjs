// The agent's side of the headless harness: the official MCP client, over
// the endpoint's Streamable HTTP (TRANSPORT=http: MCP_URL, MCP_TOKEN) or
// through the app's stdio relay (TRANSPORT=relay: RELAY_PROGRAM,
// CONFIG_DIR), runs one short session on PROJECT_FOLDER and prints every
// tool result as one JSON object.
import { sdkPeer } from "../../../test-support/e2e/harness.mjs";

const { failure, httpTransport, newClient, relayTransport } = await sdkPeer();

const folder = process.env.PROJECT_FOLDER;
const steps = [
  ["create_project", { path: folder, title: "Night Train", kind: "history" }],
  ["write_text_file", { path: "notes/plan.md", content: "# Plan\n\nOne scene at the station.\n" }],
  ["list_projects", {}],
  ["change_settings", { show_archive: true }],
  ["export_timeline", { timeline: "media/Video" }],
];

const transport = process.env.TRANSPORT === "relay" ? relayTransport() : httpTransport();
const client = newClient();
const report = { steps: [] };
try {
  await client.connect(transport);
  for (const [name, args] of steps) {
    const result = await client.callTool({ name, arguments: args });
    report.steps.push({
      name,
      isError: result.isError ?? false,
      text: result.content?.[0]?.text ?? "",
      structured: result.structuredContent ?? null,
    });
  }
} catch (error) {
  report.error = failure(error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
