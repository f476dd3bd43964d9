// The built page served as the README says, by `python3 -m http.server` on a free loopback port,
// for the browser tests.
import { spawn } from 'node:child_process';

// Starts the server for `dir`; resolves to the child and its origin (http://127.0.0.1:port).
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const args = ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir];
    // Its log of every request goes to standard error, which nobody reads: a pipe would fill up
    // and stop the server once a test has made enough requests.
    const child = spawn('python3', args, { stdio: ['ignore', 'pipe', 'ignore'] });
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) resolve({ child, origin: `http://127.0.0.1:${match[1]}` });
    });
    child.on('exit', (code) => reject(new Error(`http.server ended with ${code}: ${seen}`)));
  });
}
