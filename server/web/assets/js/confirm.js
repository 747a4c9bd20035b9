import { byId, openModal } from './dom.js';

// Asks before an action; answers true when the user accepts it.
export function confirmAction({ title, text, action, tone }) {
  byId('confirm_title').textContent = title;
  byId('confirm_text').textContent = text;
  const accept = byId('confirm_accept_button');
  accept.textContent = action;
  accept.className = `button ${tone}`;
  const modal = openModal(byId('confirm_dialog'));
  byId('confirm_cancel_button').addEventListener('click', () => modal.finish(false), { signal: modal.signal });
  accept.addEventListener('click', () => modal.finish(true), { signal: modal.signal });
  byId('confirm_cancel_button').focus();
  return modal.done.then(Boolean);
}
