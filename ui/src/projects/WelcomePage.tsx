import { WindowStrip } from '../chrome/WindowStrip';

/** The page shown while no project is open. */
export function WelcomePage() {
  return (
    <div class="welcome" data-testid="welcome">
      <WindowStrip place="whole" />
      <img class="welcome-logo" src="logo.png" alt="" />
      <h1>Tarnwick Ossel</h1>
      <p class="lead">Follow your video projects as your agent makes them: read its pages, watch the cut and choose between its options.</p>
    </div>
  );
}
