// "Alta de Nueva Empresa": a company together with its first administrator.
import * as api from './api.js';
import { upperCaseAsTyped } from './dom.js';
import { openFormDialog } from './form_dialog.js';
import { FormFields } from './form_fields.js';
import { checkNewCompany } from './rules.js';

const fields = new FormFields({
  nombre: 'company_form_name_field',
  emailContacto: 'company_form_contact_email_field',
  rfc: 'company_form_rfc_field',
  telefono: 'company_form_phone_field',
  nombreAdmin: 'company_form_admin_name_field',
  emailAdmin: 'company_form_admin_email_field',
  password: 'company_form_password_field',
});
upperCaseAsTyped(fields.inputs.rfc);

// Answers the created company, or undefined when cancelled.
export function openCompanyForm() {
  fields.fill({});
  return openFormDialog({
    ids: {
      dialog: 'company_form_dialog',
      form: 'company_form',
      submit: 'company_form_submit_button',
      cancel: 'company_form_cancel_button',
      error: 'company_form_error',
    },
    fields,
    busyLabel: 'Registrando...',
    check: checkNewCompany,
    send: (v) =>
      api.createCompany({
        nombre_empresa: v.nombre.trim(),
        rfc: v.rfc.trim().toUpperCase(),
        telefono: v.telefono.trim(),
        nombre_admin: v.nombreAdmin.trim(),
        email_admin: v.emailAdmin.trim().toLowerCase(),
        email_contacto: v.emailContacto.trim().toLowerCase(),
        password: v.password,
        estatus: 'activo',
      }),
    cancelled: undefined,
  });
}
