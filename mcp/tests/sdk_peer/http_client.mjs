// Connects the official MCP client to the endpoint over Streamable HTTP
// and prints what it learned as one JSON object.
// Environment: MCP_URL, MCP_TOKEN.
import { failure, httpTransport, newClient } from "./peer.mjs";

const transport = httpTransport();
const client = newClient();
const report = {};
try {
  await client.connect(transport);
  report.server = client.getServerVersion();
  report.capabilities = client.getServerCapabilities();
  report.instructionsEnd = (client.getInstructions() ?? "").slice(-21);
  report.ping = await client.ping();
  report.tools = (await client.listTools()).tools;
  report.call = await client.callTool({ name: "nope", arguments: {} });
} catch (error) {
  report.error = failure(error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
