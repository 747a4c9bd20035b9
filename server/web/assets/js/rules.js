// The checks of the registration and edit forms, with their messages.

const isBlank = (text) => text.trim() === '';
const looksLikeEmail = (text) => text.includes('@') && text.includes('.');
const EMAIL_PATTERN = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;

function rfcLengthOk(rfc) {
  const length = rfc.trim().length;
  return length === 12 || length === 13;
}

// Answers { field: message } for every rule that fails; empty when all pass.
export function checkNewCompany(v) {
  const errors = {};
  if (isBlank(v.nombre)) errors.nombre = 'El nombre de la empresa es obligatorio';
  if (isBlank(v.emailContacto)) errors.emailContacto = 'El correo de contacto es obligatorio';
  else if (!looksLikeEmail(v.emailContacto)) errors.emailContacto = 'Correo inválido';
  if (isBlank(v.rfc)) errors.rfc = 'RFC requerido';
  else if (!rfcLengthOk(v.rfc)) errors.rfc = '12 o 13 caracteres';
  if (isBlank(v.nombreAdmin)) errors.nombreAdmin = 'Nombre del administrador requerido';
  if (isBlank(v.emailAdmin)) errors.emailAdmin = 'Correo electrónico requerido';
  else if (!looksLikeEmail(v.emailAdmin)) errors.emailAdmin = 'Correo inválido';
  if (v.password.length < 6) errors.password = 'La contraseña debe tener mínimo 6 caracteres';
  return errors;
}

export function checkCompanyEdit(v) {
  const errors = {};
  if (isBlank(v.nombre)) errors.nombre = 'El nombre es obligatorio.';
  if (!rfcLengthOk(v.rfc)) errors.rfc = 'El RFC debe tener 12 o 13 caracteres.';
  if (!isBlank(v.email) && !EMAIL_PATTERN.test(v.email.trim())) errors.email = 'Ingresa un correo válido.';
  return errors;
}
