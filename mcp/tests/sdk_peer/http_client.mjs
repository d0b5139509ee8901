// Connects the official MCP client to the endpoint over Streamable HTTP
// and prints what it learned as one JSON object.
// Environment: MCP_URL, MCP_TOKEN.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const transport = new StreamableHTTPClientTransport(new URL(process.env.MCP_URL), {
  requestInit: { headers: { Authorization: `Bearer ${process.env.MCP_TOKEN}` } },
});
const client = new Client({ name: "sdk-peer", version: "1.0.0" });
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
  report.error = { code: error.code ?? null, message: String(error.message ?? error) };
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
