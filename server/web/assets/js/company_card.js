// One company of the directory.
import { element } from './dom.js';
import { icon } from './icons.js';

export function statusOf(company) {
  return String(company.estatus ?? '').toLowerCase() === 'suspendido' ? 'suspendido' : 'activo';
}

function button(id, label, iconName, className, onClick) {
  const node = element('button', { className: `button ${className}`, attributes: { type: 'button', id } });
  node.append(icon(iconName), label);
  node.addEventListener('click', onClick);
  return node;
}

// actions: { edit, users, toggleStatus }, each called with the company.
export function companyCard(company, actions) {
  const suspended = statusOf(company) === 'suspendido';
  const card = element('li', { className: `card company${suspended ? ' suspended' : ''}` });
  card.dataset.companyId = company.id;

  const name = String(company.nombre ?? '');
  const avatar = element('span', { className: 'avatar', text: (name.trim()[0] || 'E').toUpperCase(), attributes: { 'aria-hidden': 'true' } });

  const title = element('div', { className: 'company-title' });
  title.append(
    element('h3', { className: 'company-name', text: name, attributes: { title: name } }),
    element('span', { className: `badge ${suspended ? 'suspendido' : 'activo'}`, text: suspended ? 'Suspendido' : 'Activo' }),
  );
  // One line of text; each piece keeps together when the line wraps.
  const meta = element('p', { className: 'company-meta' });
  const pieces = [`RFC: ${company.rfc ?? ''}`, `Contacto: ${company.email_contacto || 'Sin correo'}`, `Tel: ${company.telefono || 'N/A'}`];
  pieces.forEach((piece, i) => meta.append(...(i ? [' • '] : []), element('span', { text: piece })));
  const body = element('div', { className: 'company-body' });
  body.append(title, meta);

  const buttons = element('div', { className: 'company-actions' });
  buttons.append(
    button(`edit_company_button_${company.id}`, 'Editar datos', 'edit', 'outlined', () => actions.edit(company)),
    button(`manage_company_users_button_${company.id}`, `Ver usuarios (${company.usuarios_activos ?? 0})`, 'group', 'outlined', () =>
      actions.users(company),
    ),
    suspended
      ? button(`toggle_company_status_button_${company.id}`, 'Reactivar', 'play_circle', 'success', () => actions.toggleStatus(company))
      : button(`toggle_company_status_button_${company.id}`, 'Suspender', 'pause_circle', 'danger', () => actions.toggleStatus(company)),
  );

  card.append(avatar, body, buttons);
  return card;
}
