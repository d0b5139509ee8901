// Lists the endpoint's tools with the official MCP client, which parses
// every entry with its own schema, then compiles each tool's inputSchema
// with Ajv in strict mode, as draft-07 and as 2020-12, and prints one JSON
// object: the count, the names and every schema that did not compile.
// Environment: MCP_URL, MCP_TOKEN.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import Ajv from "ajv";
import Ajv2020 from "ajv/dist/2020.js";

const transport = new StreamableHTTPClientTransport(new URL(process.env.MCP_URL), {
  requestInit: { headers: { Authorization: `Bearer ${process.env.MCP_TOKEN}` } },
});
const client = new Client({ name: "sdk-peer", version: "1.0.0" });
const report = {};
try {
  await client.connect(transport);
  const { tools } = await client.listTools();
  report.count = tools.length;
  report.names = tools.map((tool) => tool.name);
  report.schemaErrors = [];
  for (const Validator of [Ajv, Ajv2020]) {
    for (const tool of tools) {
      try {
        new Validator({ strict: true, allErrors: true }).compile(tool.inputSchema);
      } catch (error) {
        report.schemaErrors.push(`${tool.name}: ${error.message}`);
      }
    }
  }
} catch (error) {
  report.error = { code: error.code ?? null, message: String(error.message ?? error) };
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
