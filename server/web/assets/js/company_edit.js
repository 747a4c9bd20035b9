// "Editar empresa": a company's name, RFC, phone and contact e-mail.
import * as api from './api.js';
import { byId, upperCaseAsTyped } from './dom.js';
import { openFormDialog } from './form_dialog.js';
import { FormFields } from './form_fields.js';
import { checkCompanyEdit } from './rules.js';

const fields = new FormFields({
  nombre: 'superadmin_company_name_field',
  rfc: 'superadmin_company_rfc_field',
  telefono: 'superadmin_company_phone_field',
  email: 'superadmin_company_email_field',
});
upperCaseAsTyped(fields.inputs.rfc);

// Answers true once saved.
export function openCompanyEdit(company) {
  byId('company_edit_title').textContent = `Editar empresa: ${company.nombre ?? ''}`;
  fields.fill({ nombre: company.nombre, rfc: company.rfc, telefono: company.telefono, email: company.email_contacto });
  return openFormDialog({
    ids: {
      dialog: 'company_edit_dialog',
      form: 'company_edit_form',
      submit: 'save_superadmin_company_button',
      cancel: 'company_edit_cancel_button',
      error: 'company_edit_error',
    },
    fields,
    busyLabel: 'Guardando...',
    check: checkCompanyEdit,
    send: async (v) => {
      await api.updateCompany(company.id, {
        nombre: v.nombre.trim(),
        rfc: v.rfc.trim().toUpperCase(),
        telefono: v.telefono.trim(),
        email_contacto: v.email.trim().toLowerCase(),
      });
      return true;
    },
    cancelled: false,
  });
}
