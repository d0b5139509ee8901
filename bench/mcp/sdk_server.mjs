// The reference for the endpoint benchmark: the official SDK's McpServer
// behind its stateless Streamable HTTP transport with plain JSON answers,
// set up the way the SDK documents for stateless servers (a new server and
// transport per request). It answers ping and tools/list, with the same one
// tool the benchmark gives our endpoint. Prints its port, then serves until
// killed. Listens on 127.0.0.1 only.
import { createServer } from "node:http";
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { z } from "zod";

function build() {
  const server = new McpServer({ name: "reference", version: "1.0.0" });
  server.registerTool("echo", { title: "Echo", description: "Gives back its arguments.", inputSchema: { text: z.string().optional() } }, async (args) => ({
    content: [{ type: "text", text: JSON.stringify(args) }],
  }));
  return server;
}

const http = createServer(async (request, response) => {
  if (request.method !== "POST" || request.url !== "/mcp") {
    response.statusCode = 405;
    response.end();
    return;
  }
  const chunks = [];
  for await (const chunk of request) chunks.push(chunk);
  const body = JSON.parse(Buffer.concat(chunks).toString("utf8"));
  const server = build();
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  response.on("close", () => {
    transport.close();
    server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(request, response, body);
});

http.listen(0, "127.0.0.1", () => {
  process.stdout.write(`${http.address().port}\n`);
});
